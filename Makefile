# make run: set up, build and start the title screen.  make test: set up, build, run every test.
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)

.PHONY: setup dev release run test bench fuzz fuzz-build clean

setup:
	@bash scripts/setup.sh

dev: setup
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: release
	./build/release/bin/karvellon

test: dev fuzz-build
	ctest --preset dev
	bash scripts/fuzz.sh build/fuzz/bin 60

bench: release
	./build/release/bin/karvellon-bench

fuzz-build: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	bash scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

clean:
	rm -rf build
