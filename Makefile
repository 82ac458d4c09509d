# The two entry points of a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 60

.PHONY: packages run propose screens build test bench fuzz clean

packages:
	scripts/install-packages

build: packages
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# The application itself. It needs a desktop session (X11 or Wayland); without one, the
# pipeline tool shows what Lumaro would make of files: `make propose`.
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display here: Lumaro needs a desktop session. To try files without one:"; \
		echo "  make propose ARGS='<files>'   (build/dev/tools/lumaro-propose)"; \
		exit 1; \
	fi
	build/dev/Lumaro/lumaro

# The pipeline tool: give it files with ARGS, or let it read the sample folder written here.
SAMPLES = build/dev/samples
propose: build
	scripts/make-samples $(SAMPLES)
	build/dev/tools/lumaro-propose $(if $(ARGS),$(ARGS),$(SAMPLES)/*)

# The windows in their telling states, as PNG files in build/screens/.
screens: packages
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target screens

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
