# SPDX-License-Identifier: GPL-2.0-or-later
# Two build trees: build/ holds the programs (optimised), build/asan the sanitized test build.
BUILD      ?= build
TESTBUILD  ?= build/asan
GENERATOR  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all configure deps build-deps run test bench fuzz screenshots terminals clean format web install deb dist portability

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: build-deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	@./scripts/install-deps.sh

# What building needs, on every supported host (the tests' browsers and terminals are Debian's own).
build-deps:
	@./scripts/install-deps.sh build

# Only the program is built. Its status is 1 after every run, as the original's was: that one ends
# quietly, any other is passed on.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vaskapp
	@cd "$(CURDIR)" && "$(abspath $(BUILD))/vaskapp"; status=$$?; [ $$status -eq 1 ] || exit $$status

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
	cmake --build $(BUILD) -j $(JOBS) --target artc fontgen vaskkit
	@./scripts/build-web.sh $(BUILD) .

screenshots: all
	@./scripts/screenshots.sh $(BUILD)

# The program in every installed terminal emulator under Xvfb: docs/terminals.md and docs/terminals.png.
terminals: all
	@./scripts/install-deps.sh terminals
	@./scripts/terminals/matrix.sh $(BUILD)

# Programs, man page, systemd units and docs under $(DESTDIR)$(PREFIX).
PREFIX  ?= /usr/local
DESTDIR ?=
install: configure
	@./scripts/install.sh $(BUILD) $(PREFIX) "$(DESTDIR)"

# A Debian package of the install (prefix /usr) for this machine's architecture: build/vaskapp_VERSION_ARCH.deb.
deb: configure
	@./scripts/make-deb.sh $(BUILD)

# The release archives build/dist/vaskapp-VERSION-linux-{x86_64,aarch64}.tar.gz, for glibc 2.31 and newer.
# The first run downloads Debian 11's libraries for the two sysroots.
dist:
	@./scripts/install-deps.sh dist
	@./scripts/dist.sh build/dist

# The archives in Debian 11, Debian 12 and arm64 roots (downloads Debian's packages; not in make test).
portability: dist deb
	@./scripts/portability.sh build/dist

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
