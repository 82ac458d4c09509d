# The two entry points of a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 60

.PHONY: packages run build test bench fuzz clean

packages:
	scripts/install-packages

build: packages
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# Until the application exists, the pipeline tool is the program to run: give it files with
# ARGS, or let it read the sample folder written here.
SAMPLES = build/dev/samples
run: build
	scripts/make-samples $(SAMPLES)
	build/dev/tools/lumaro-propose $(if $(ARGS),$(ARGS),$(SAMPLES)/*)

test: packages
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	scripts/with-session-services ctest --preset asan

bench: build
	scripts/run-benchmarks build/dev/bench

# libFuzzer harnesses, built with clang in their own folder; each runs FUZZ_SECONDS seconds.
fuzz: packages
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzzers -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzzers build/fuzz/fuzz

clean:
	rm -rf build
