# make run: set up, build and start the title screen.  make test: set up, build, run every test.
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)

.PHONY: setup dev release run test bench fuzz fuzz-build web web-test-tools clean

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

test: dev fuzz-build web web-test-tools
	ctest --preset dev
	bash scripts/fuzz.sh build/fuzz/bin 60

bench: release
	./build/release/bin/karvellon-bench

fuzz-build: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	bash scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

# The show as a web page in build/web (Emscripten; its tools want Debian's Node modules).
web: setup
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-cmake -G Ninja \
	  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/web-cmake -j $(JOBS)

# The browser tests' driver, exactly as the lockfile has it.
web-test-tools: setup
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error

clean:
	rm -rf build
