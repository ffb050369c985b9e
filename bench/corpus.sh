# Shared by the benchmark scripts (sourced, not run): the text they convert.

# lines KIND BYTES: generated lines of Japanese text with markup ("mixed"),
# of kanji and kana ("kanji") or of ASCII ("ascii"), in CP932 with CR LF
# line ends, whole lines up to about BYTES bytes, on the standard output.
lines() {
  awk -v kind="$1" -v target="$2" 'BEGIN {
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
  }' | iconv -f UTF-8 -t CP932
}
