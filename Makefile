# The two commands of the README: `make run` and `make test`.
# `make test SANITIZE=1` builds in build-san/ with AddressSanitizer and UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-san
CMAKE_FLAGS += -DOSTRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
CTEST_FLAGS ?=

.PHONY: deps configure build run test bench clean

deps:
	@bash deps/install.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Examples that drag start in the build folder, where the drag library is found (WINOPK).
run: build
	@for f in examples/*.ost; do echo "== $$f"; case $$f in \
	  examples/grid_drag*) (cd $(BUILD) && ./bin/ostra $(CURDIR)/$$f) ;; \
	  *) ./$(BUILD)/bin/ostra $$f ;; esac || exit 1; done

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure $(CTEST_FLAGS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build build-san
