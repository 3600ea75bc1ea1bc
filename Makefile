# Thin wrapper over CMake: `make demo` runs the main job, `make test` every test.
BUILD ?= build
TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: all deps demo test test-sanitize clean

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) > /dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Installs missing packages as root, or lists them.
deps:
	./tools/setup.sh

demo: all
	./tools/demo.sh $(BUILD)

test: all
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

test-sanitize:
	$(MAKE) test BUILD=build-sanitize TYPE=Debug CMAKE_FLAGS=-DVEMO_SANITIZE=ON

clean:
	rm -rf $(BUILD) build-sanitize
