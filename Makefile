# Thin wrapper around CMake. `make run` and `make test` work on a fresh Debian 12
# machine: they install what is missing first.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
SAMPLE     ?= $(BUILD)/sample/muestra.qbx

BUILD_FUZZ ?= build-fuzz

.PHONY: all deps configure build run test test-main test-sanitize bench screenshots fuzz clean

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

# The tests marked SANITIZE (codec, store, organizer, editor, desktop, app, appearance)
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DFOLIA_SANITIZE=ON -DFOLIA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(BUILD_SAN) -j $(JOBS) --target sanitize_tests
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -L sanitize

# The benchmarks; the store's, the organizer's and foliactl's run on a generated file of
# 1,000 groups and 100,000 documents (made once, about 250 MB).
bench: build
	@[ -e $(BUILD)/bench/folia-bench.qbx ] || $(BUILD)/bench/store/folia_gen_db $(BUILD)/bench/folia-bench.qbx
	cd $(BUILD)/bench && FOLIA_BENCH_DB=$(CURDIR)/$(BUILD)/bench/folia-bench.qbx ./store/store_bench
	cd $(BUILD)/bench && FOLIA_BENCH_DB=$(CURDIR)/$(BUILD)/bench/folia-bench.qbx ./store/full_text_bench
	cd $(BUILD)/bench && FOLIA_BENCH_DB=$(CURDIR)/$(BUILD)/bench/folia-bench.qbx QT_QPA_PLATFORM=offscreen ./organizer/organizer_bench
	cd $(BUILD)/bench && QT_QPA_PLATFORM=offscreen ./richtext/rtf_bench
	cd $(BUILD)/bench && ./cli/cli_bench --db $(CURDIR)/$(BUILD)/bench/folia-bench.qbx

screenshots: build
	scripts/screenshots $(BUILD)

# Runs the RTF reader's fuzzer for FUZZ_SECONDS (default 30 minutes).
FUZZ_SECONDS ?= 1800
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DFOLIA_BUILD_FUZZ=ON -DFOLIA_BUILD_BENCH=OFF -DFOLIA_BUILD_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target rtf_fuzz
	mkdir -p $(BUILD_FUZZ)/corpus && cp tests/richtext/samples/*.rtf $(BUILD_FUZZ)/corpus/
	cd $(BUILD_FUZZ) && QT_QPA_PLATFORM=offscreen ./fuzz/rtf_fuzz -dict=$(CURDIR)/fuzz/rtf.dict -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 corpus

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
