# SPDX-License-Identifier: GPL-2.0-or-later
# Two build trees: build/ holds the programs (optimised), build/asan the sanitized test build.
BUILD      ?= build
TESTBUILD  ?= build/asan
GENERATOR  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all deps run test bench fuzz screenshots clean format web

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
# The npm parts come pinned from web/package-lock.json (npm's cache makes later runs offline).
WEB := $(BUILD)/web
web: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target artc fontgen
	@mkdir -p $(BUILD)/npm && cp web/package.json web/package-lock.json $(BUILD)/npm/
	@cd $(BUILD)/npm && (npm ci --prefer-offline --no-audit --no-fund --loglevel=error || npm ci --no-audit --no-fund --loglevel=error)
	@test -f $(BUILD)/web-obj/build.ninja || emcmake cmake -S web -B $(BUILD)/web-obj $(GENERATOR) \
	  -DVASK_NATIVE_TOOLS=$(CURDIR)/$(BUILD)/tools -DVASK_WEB_OUTPUT=$(CURDIR)/$(WEB) \
	  -DVASK_NPM_MODULES=$(CURDIR)/$(BUILD)/npm/node_modules >/dev/null
	cmake --build $(BUILD)/web-obj -j $(JOBS)
	@git archive --format=tar.gz -o $(WEB)/source.tar.gz HEAD

screenshots: all
	@./scripts/screenshots.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
