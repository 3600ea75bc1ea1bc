# Thin wrapper over CMake: `make demo` runs the main job, `make test` every test.
BUILD ?= build
TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
# As many build jobs as the machine has cores.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure deps demo test test-sanitize clean

all: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) > /dev/null

# Installs missing packages as root, or lists them.
deps:
	./tools/setup.sh

# Only what the demo runs: the tool and the sample images, not the tests.
demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target vemo sample
	./tools/demo.sh $(BUILD)

test: all
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

test-sanitize:
	$(MAKE) test BUILD=build-sanitize TYPE=Debug CMAKE_FLAGS=-DVEMO_SANITIZE=ON

clean:
	rm -rf $(BUILD) build-sanitize
