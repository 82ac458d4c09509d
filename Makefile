# The two entry points of a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 60

SAMPLES = build/dev/samples
PROPOSE = build/dev/tools/lumaro-propose

.PHONY: packages configure build run propose propose-tool samples screens test bench fuzz clean

packages:
	scripts/install-packages

configure: packages
	cmake --preset dev

# Everything: the application, the tools, the tests' programs, the benchmarks.
build: configure
	cmake --build --preset dev -j $(JOBS)

# The application itself, and only what it needs (its reading worker), so a first run builds
# no test, fuzzer or benchmark. It needs a desktop session (X11 or Wayland); without one, it
# says so and shows instead what Lumaro would make of the sample files, as `make propose` does.
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
run: propose-tool samples
	@echo "No display here, so not the application: what Lumaro would make of the sample files in $(SAMPLES)."
	@$(PROPOSE) $(SAMPLES)/*
else
run: configure
	cmake --build --preset dev -j $(JOBS) --target lumaro
	build/dev/Lumaro/lumaro
endif

# The pipeline tool on the sample folder written here, or on the one file FILE names. FILE
# reaches the tool as it stands, spaces and apostrophes included:
#   make propose FILE="$HOME/Images/Capture d'écran 2026-12-19 à 10.00.00.png"
# For several files or the tool's options, call build/dev/tools/lumaro-propose itself.
ifneq ($(and $(ARGS),$(filter propose,$(MAKECMDGOALS))),)
$(error make propose takes FILE="<one file>"; for several files or options, call $(PROPOSE) itself)
endif
propose: propose-tool samples
	@if [ -n "$$FILE" ]; then set -- "$$FILE"; else set -- $(SAMPLES)/*; fi; $(PROPOSE) "$$@"

# The propose tool alone, with the reading worker that its --isolated mode starts.
propose-tool: configure
	cmake --build --preset dev -j $(JOBS) --target lumaro-propose

samples:
	@scripts/make-samples $(SAMPLES)

# The windows in their telling states, as PNG files in build/screens/.
screens: configure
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
