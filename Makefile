# Two entry points: `make run` builds and starts the game, `make test`
# builds and runs every test. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 30

PACKAGES = cmake make g++ clang pkg-config libsdl2-dev zlib1g-dev libminizip-dev \
           libxmp-dev libgtest-dev libgmock-dev libbenchmark-dev libpng-dev \
           libclang-rt-14-dev libfreetype-dev fonts-dejavu-core espeak-ng

.PHONY: deps build run test golden sanitize fuzz bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./quillon

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Rewrites the stored frames under tests/golden/ from what the tests draw
# now; the only way they change. Review the pictures before committing.
golden: build
	QUILLON_UPDATE_GOLDEN=1 ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in $(FUZZ_BUILD)/bin/fuzz_*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); seeds=fuzz/seeds/$${name#fuzz_}; \
	  corpus=$(FUZZ_BUILD)/corpus/$$name; mkdir -p $$corpus; \
	  echo "== $$name for $(FUZZ_SECONDS)s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 -print_final_stats=0 \
	    $$corpus $$( [ -d $$seeds ] && echo $$seeds ) ; \
	done

bench: build
	$(BUILD)/bin/quillon_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
