# Entry points: make run (the debugger on the built-in simulator), make test, make bench.
BUILD    ?= build
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DZQ7_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The build folder holds the online manual, so it is the system directory of the demo.
run: build
	cd examples && ZQ7SYS=$(CURDIR)/$(BUILD) ../$(BUILD)/zq7 -c config.zq7,start.cmm

test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD)
