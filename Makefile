# Set-up, build, run and test. `make run` and `make test` install what is missing first.
BUILD      ?= build/release
BUILD_ASAN ?= build/asan
BUILD_TSAN ?= build/tsan
# The tests that run threads or the walks they serve, under ThreadSanitizer.
TSAN_TESTS ?= fileservices|dirtree|readahead|walk|deletetree|offthread|parallel|content|readscheduler|linelist|linedisplay|finderlists
JOBS       ?= $(shell nproc)
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h')

.PHONY: all deps build build-asan build-tsan run test test-plain test-asan test-tsan deletion-rounds format format-check bench package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)

$(BUILD_TSAN)/build.ninja:
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_TSAN=ON

build-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set" >&2; exit 2; fi
	$(BUILD)/shell/zorvane

test-plain: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(BUILD_ASAN) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer maps its shadow memory at fixed places; setarch -R keeps the
# executables' own mappings out of its way on kernels with many random address bits.
test-tsan: build-tsan
	cd $(BUILD_TSAN) && QT_QPA_PLATFORM=offscreen \
	    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    setarch -R ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

test: test-plain test-asan test-tsan format-check

# The seeded deletion rounds beyond the fixed set of `make test`: ROUNDS rounds, or as many
# as SECONDS seconds take (1000 rounds when neither is given), seeds from SEED up. A
# failure prints its seed and the command that replays it.
SEED ?= 1
deletion-rounds: build
	$(BUILD)/shell/tests/deletionrounds/test_deletionrounds --base-seed $(SEED) $(if $(ROUNDS),--rounds $(ROUNDS)) \
	    $(if $(SECONDS),--seconds $(SECONDS)) $(if $(ROUNDS)$(SECONDS),,--rounds 1000)

format:
	clang-format -i $(FORMAT_SOURCES)

format-check:
	@clang-format --dry-run -Werror $(FORMAT_SOURCES) && echo "format-check: all sources formatted"

# A Debian package of the release build, $(BUILD)/zorvane_VERSION_ARCH.deb.
package: build
	cd $(BUILD) && cpack -G DEB

bench: build
	benchmarks/run-readahead.sh $(BUILD)
	benchmarks/run-walk.sh $(BUILD)
	$(BUILD)/benchmarks/zv_finderbench $${ZV_BENCH_TREE:-/tmp/zorvane-bench-1000000} 3
	benchmarks/run-dirhog.sh $(BUILD)
	benchmarks/run-tree.sh $(BUILD)
	benchmarks/run-mods.sh $(BUILD)
	benchmarks/run-depth.sh $(BUILD)
	benchmarks/run-content.sh $(BUILD)

clean:
	rm -rf build
