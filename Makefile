# Thin wrapper around CMake. `make run` and `make test` work on a fresh Debian 12
# machine: they install what is missing first.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
SAMPLE     ?= $(BUILD)/sample/muestra.qbx

.PHONY: all deps configure build run test test-main test-sanitize bench screenshots clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program on a small sample database made by the command-line tool.
run: build
	@scripts/make-sample "$(BUILD)" "$(SAMPLE)"
	$(BUILD)/src/app/folia "$(SAMPLE)"

test: test-main test-sanitize

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The codec's tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DFOLIA_SANITIZE=ON -DFOLIA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(BUILD_SAN) -j $(JOBS) --target sanitize_tests
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -L sanitize

bench: build
	cd $(BUILD)/bench && ls

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
