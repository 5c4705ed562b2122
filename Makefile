# make run    - install what is missing, build, start K738 on a demo server folder
# make test   - install, build and run every suite (native, Win32 layer under Wine, sanitizers)
# make bench  - install, build (Release) and run the benchmarks and the side-by-side comparison
# make fuzz   - build the fuzz targets with clang and run each for FUZZ_SECONDS
# make windows - cross-build K738.exe and k738-search.exe (build-windows/) into dist/K738-win64 and its zip
BUILD ?= build
JOBS ?= $(shell nproc)
export JOBS
CMAKE_FLAGS ?=

.PHONY: deps build test test-native test-wine test-sanitize run bench fuzz windows clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test-native: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-wine: deps
	scripts/test-wine

test-sanitize: deps
	scripts/test-sanitize

test: deps
	$(MAKE) --no-print-directory test-wine
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory test-native

run: build
	scripts/run-demo $(BUILD)

bench: deps
	$(MAKE) --no-print-directory build BUILD=build-release CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release"
	bench/run-all build-release

fuzz: deps
	scripts/fuzz

windows: deps
	scripts/make-windows

clean:
	rm -rf build build-release build-asan build-win32 build-windows build-fuzz dist
