# SPDX-License-Identifier: GPL-2.0-or-later
# Two build trees: build/ holds the programs (optimised), build/asan the sanitized test build.
BUILD      ?= build
TESTBUILD  ?= build/asan
GENERATOR  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all deps run test bench fuzz screenshots terminals clean format web

all: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@./scripts/install-deps.sh

run: all
	@cd "$(CURDIR)" && ./$(BUILD)/vaskapp

test: deps
	@test -f $(TESTBUILD)/build.ninja || cmake -S . -B $(TESTBUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVASK_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: all
	@./bench/run.sh $(BUILD)

# Open-ended fuzzing with libFuzzer: make fuzz, then run build/fuzz/fuzz/<target> <corpus dir>.
fuzz: deps
	@test -f build/fuzz/build.ninja || CC=clang CXX=clang++ cmake -S . -B build/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASK_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)

# The page: build/web/ (index.html, the program in WebAssembly, the music worklet, the module).
web: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target artc fontgen
	@./scripts/build-web.sh $(BUILD) .

screenshots: all
	@./scripts/screenshots.sh $(BUILD)

# The program in every installed terminal emulator under Xvfb: docs/terminals.md and docs/terminals.png.
terminals: all
	@./scripts/install-deps.sh terminals
	@./scripts/terminals/matrix.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
