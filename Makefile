# make run: set up, build and start the title screen.  make test: set up, build, run every test.
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: setup setup-test dev release run test bench fuzz fuzz-build clean

# What building and running need; the tests' tools come on top only for the targets that use them.
setup:
	@bash scripts/setup.sh run

setup-test:
	@bash scripts/setup.sh run test

dev: setup-test
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: release
	./build/release/bin/karvellon $(ARGS)

test: dev fuzz-build
	ctest --preset dev
	bash scripts/fuzz.sh build/fuzz/bin 60

bench: setup-test release
	./build/release/bin/karvellon-bench

fuzz-build: setup-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	bash scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

clean:
	rm -rf build
