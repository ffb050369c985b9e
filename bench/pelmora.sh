#!/bin/bash
# pelmora against its peers on three CP932 corpora with CR LF line ends that
# it makes itself (mixed Japanese text with markup, lines of kanji and kana,
# ASCII only), on a memory-backed folder where there is one:
#   - a plain copy of the input, dd bs=1M (the I/O limit; targets: pelmora
#     within 1.25x of it on mixed text, 1.6x on kanji lines, 0.8x on ASCII,
#     and within 2.0x on mixed text held to one core);
#   - iconv -f CP932 -t UTF-8 (targets: 6x as fast, 8x on kanji lines);
#   - Firefox's decoder, encoding_rs, from Debian's crate (target: 4x);
# each the median of alternating runs, with pelmora's peak memory (target:
# under 32 MiB), and the in-memory speed of each conversion kernel.
#   bench/pelmora.sh [MiB] [rounds]     (default 256 and 5; run on demand)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-256}
rounds=${2:-5}
. bench/common.sh
build pelmora
cmake --build --preset release --target pelmora_kernels > /dev/null
pelmora=$PWD/build/release/pelmora/pelmora
kernels=$PWD/build/release/bench/pelmora_kernels
table=$PWD/pelmora/conversionTable.bin

# The encoding_rs peer, built offline from Debian's crate.
command -v cargo > /dev/null || sh tools/prereqs.sh cargo
[ -d /usr/share/cargo/registry ] && ls /usr/share/cargo/registry | grep -q '^encoding_rs-' ||
  sh tools/prereqs.sh librust-encoding-rs-dev
(cd bench/encoding_rs_peer && cargo build --release --quiet --target-dir "$PWD/../../build/encoding_rs_peer")
encoding_rs=$PWD/build/encoding_rs_peer/release/encoding_rs_peer

base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/pelmora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "work folder: $work"

# corpus NAME KIND: 16 MiB of generated UTF-8 lines, in CP932 with CR LF,
# repeated until the size asked for is reached (whole lines, so a little
# more).
corpus() {
  awk -v kind="$2" -v target=$((16 << 20)) 'BEGIN {
    srand(2026)
    nw = split("東京 日本 会社 情報 経済 政府 発表 今日 明日 天気 予報 新しい 技術 開発 研究 大学 学生 先生 社会 問題 世界 時間 場所 電話 番号 住所 名前 髙橋 山田 田中 鈴木 佐藤 渡辺 伊藤 中村 小林 加藤 吉田 市場 価格 上昇 下落 影響 関係 結果 必要 可能 重要 地域 国際 環境 教育 文化 歴史 自然 生活 仕事 家族 友人 料理 旅行 音楽 映画 写真 季節 春 夏 秋 冬 雨 雪 風 空 海 山 川 道 駅 店 病院 銀行 図書館 ①番 ㈱ 﨑", jw, " ")
    nk = split("です ます でした ません する した して いる ある ない こと もの ため から まで より など について によって として において の に は を が と で も へ や か ね よ", kw, " ")
    nt = split("コンピュータ ソフトウェア ネットワーク データ システム サービス ユーザー ファイル テキスト メール ニュース ページ", tw, " ")
    nh = split("ｶﾀｶﾅ ﾃｽﾄ ｻｰﾋﾞｽ ﾃﾞｰﾀ", hw, " ")
    na = split("the of and to in is that for it as with was on be by this are from at or an have not but all which their has more about can one new other time will some data file text page user system report price market", aw, " ")
    size = 0
    while (size < target) {
      line = ""
      if (kind == "ascii") {
        n = 6 + int(rand() * 12)
        for (i = 0; i < n; i++) line = line (i ? " " : "") aw[1 + int(rand() * na)]
        line = toupper(substr(line, 1, 1)) substr(line, 2) (rand() < 0.3 ? ", " int(rand() * 10000) : "") "."
      } else if (kind == "kanji") {
        n = 12 + int(rand() * 20)
        for (i = 0; i < n; i++) {
          r = rand()
          line = line (r < 0.45 ? jw[1 + int(rand() * nw)] : r < 0.85 ? kw[1 + int(rand() * nk)] : tw[1 + int(rand() * nt)])
          if (rand() < 0.08) line = line "、"
        }
        line = line "。"
      } else {
        n = 5 + int(rand() * 15)
        for (i = 0; i < n; i++) {
          r = rand()
          line = line (r < 0.35 ? jw[1 + int(rand() * nw)] : r < 0.65 ? kw[1 + int(rand() * nk)] : r < 0.75 ? tw[1 + int(rand() * nt)] : r < 0.78 ? hw[1 + int(rand() * nh)] : r < 0.92 ? " " aw[1 + int(rand() * na)] " " : int(rand() * 1000))
        }
        r = rand()
        if (r < 0.3) line = "<p class=\"body\">" line "。</p>"
        else if (r < 0.45) line = "<li><a href=\"https://example.jp/news/" int(rand() * 100000) ".html\">" line "</a></li>"
        else if (r < 0.55) line = "  <td>" line "</td><td align=\"right\">" int(rand() * 100000) "</td>"
        else line = line "。"
      }
      printf "%s\r\n", line
      size += length(line) + 2
    }
  }' | iconv -f UTF-8 -t CP932 > "$work/$1.unit"
  : > "$work/$1.txt"
  while [ "$(stat -c %s "$work/$1.txt")" -lt $((mib << 20)) ]; do
    cat "$work/$1.unit" >> "$work/$1.txt"
  done
  rm "$work/$1.unit"
}

# elapsed COMMAND...: wall-clock seconds of one run, its output discarded.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1
  echo "$EPOCHREALTIME - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

command -v taskset > /dev/null || sh tools/prereqs.sh util-linux
cp "$table" "$work/"
cd "$work"
printf '\n%-7s %5s %8s %8s %8s %8s %8s | %7s %7s %9s %9s %8s\n' corpus MiB pelmora '1 core' 'dd' iconv enc_rs \
  'vs dd' '1c/dd' 'x iconv' 'x enc_rs' 'peak RSS'
for name in mixed kanji ascii; do
  corpus "$name" "$name"
  in=$name.txt
  cat "$in" > /dev/null
  for ((r = 0; r < rounds; r++)); do
    elapsed "$pelmora" -LF "$in" out.txt >> t.pelmora
    elapsed dd if="$in" of=copy.txt bs=1M status=none >> t.dd
    elapsed taskset -c 0 "$pelmora" -LF "$in" out.txt >> t.one
    elapsed sh -c "iconv -f CP932 -t UTF-8 '$in' > iconv.txt" >> t.iconv
    elapsed "$encoding_rs" "$in" ers.txt >> t.ers
  done
  tp=$(median < t.pelmora); tone=$(median < t.one); tdd=$(median < t.dd)
  tic=$(median < t.iconv); ters=$(median < t.ers)
  rss=$(/usr/bin/time -f %M "$pelmora" -LF "$in" out.txt 2>&1 >/dev/null | tail -1)
  printf '%-7s %5d %8.3f %8.3f %8.3f %8.3f %8.3f | %7s %7s %8sx %8sx %5.1f MiB\n' "$name" \
    $(($(stat -c %s "$in") >> 20)) "$tp" "$tone" "$tdd" \
    "$tic" "$ters" "$(ratio "$tp" "$tdd")" "$(ratio "$tone" "$tdd")" "$(ratio "$tic" "$tp")" \
    "$(ratio "$ters" "$tp")" "$(echo "$rss / 1024" | bc -l)"
  # The same bytes as iconv's, with the CRs dropped.
  tr -d '\r' < iconv.txt | cmp -s - out.txt || echo "  $name: pelmora's output differs from iconv's"
  "$kernels" conversionTable.bin "$in" > "kernels.$name"
  rm -f t.* "$in" out.txt copy.txt iconv.txt ers.txt
done
echo
echo "times in seconds, medians of $rounds alternating runs; 1 core: taskset -c 0"
echo "targets: vs dd <= 1.25 mixed, 1.6 kanji, 0.8 ascii; 1c/dd <= 2.0 mixed;"
echo "         x iconv >= 6 (8 kanji); x enc_rs >= 4; peak RSS < 32 MiB"
echo
echo "each kernel alone, one thread, in memory (MB/s of input):"
for name in mixed kanji ascii; do
  echo "$name:"
  cat "kernels.$name"
done
