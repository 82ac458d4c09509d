# The two entry points of a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: packages run build test bench clean

packages:
	scripts/install-packages

build: packages
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# Until the application exists, the pipeline tool is the program to run: give it files with ARGS.
run: build
	build/dev/tools/lumaro-propose $(ARGS)

test: packages
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	scripts/with-session-services ctest --preset asan

bench: build
	scripts/run-benchmarks build/dev/bench

clean:
	rm -rf build
