#!/usr/bin/env bash
# scripts/fuzz.sh shares its time between the targets by the coverage of each one's seed corpus
# and ends with each target's executions and executions a second. Stand-in targets speak
# libFuzzer's lines: each covers a set number of edges, and notes the time it was given.
bin=${1:?usage: fuzz_share_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/fuzz.sh

mkdir -p "$work/bin" "$work/corpus"
# name | edges its seeds cover | executions it reports a second
targets=("wide-fuzz|3000|500" "narrow-fuzz|1000|4000" "tiny-fuzz|10|9000")
for row in "${targets[@]}"; do
  IFS='|' read -r name cov rate <<<"$row"
  mkdir -p "$work/corpus/$name"
  echo seed >"$work/corpus/$name/seed"
  cat >"$work/bin/$name" <<STANDIN
#!/usr/bin/env bash
for arg in "\$@"; do
  case \$arg in
    -runs=0) echo "#1	INITED cov: $cov ft: 1 corp: 1/4b exec/s: 0 rss: 30Mb" >&2; exit 0 ;;
    -max_total_time=*) seconds=\${arg#*=}; echo "\$seconds" >"$work/$name.seconds" ;;
  esac
done
echo "stat::number_of_executed_units: \$((seconds * $rate))" >&2
echo "stat::average_exec_per_sec:     $rate" >&2
STANDIN
  chmod +x "$work/bin/$name"
done

FUZZ_CORPUS=$work/corpus FUZZ_ARTIFACTS=$work/artifacts bash "$script" "$work/bin" 80 >"$work/out" 2>&1 ||
  fail "fuzz.sh: status $? ($(tail -n 5 "$work/out"))"
# 80 s by 3000 : 1000 : 10, and a second at least for the least.
for want in "wide-fuzz 59" "narrow-fuzz 19" "tiny-fuzz 1"; do
  read -r name seconds <<<"$want"
  got=$(cat "$work/$name.seconds" 2>/dev/null)
  [[ $got == "$seconds" ]] || fail "$name: given ${got:-no time}, wanted $seconds s"
  # The closing table: name, seconds, executions, executions a second.
  rate=$(printf '%s\n' "${targets[@]}" | sed -n "s/^$name|[0-9]*|//p")
  grep -Eq "^  $name +$seconds s +$((seconds * rate)) executions +$rate a second\$" "$work/out" ||
    fail "$name: no line of its executions in: $(tail -n 4 "$work/out")"
done
verdict
