/*
 * Converts one character at a time through the C library, so a failure costs one byte or one
 * character and not the rest of the text.
 */
#include "app/locale_bytes.h"

#include <cwchar>

namespace {

constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;

void appendCodePoint(QString& text, char32_t codePoint) {
  const char32_t single[] = {codePoint};
  text += QString::fromUcs4(single, 1);
}

}  // namespace

QString fromLocaleBytes(QByteArrayView bytes, UndecodableBytes undecodable) {
  QString text;
  std::mbstate_t state{};
  qsizetype i = 0;
  while (i < bytes.size()) {
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, bytes.data() + i,
                                            static_cast<std::size_t>(bytes.size() - i), &state);
    // -1 is an invalid sequence, -2 one cut off by the end of the input. Either way a single byte
    // is used up and decoding resumes at the next.
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      // Byte 0xE9 becomes U+DCE9. A byte below 0x80 has no escape, since toLocaleBytes takes back
      // U+DC80 to U+DCFF alone.
      if (undecodable == UndecodableBytes::Escape && byte >= 0x80)
        text += QChar(static_cast<char16_t>(kEscapeBase + byte));
      else
        text += QChar::ReplacementCharacter;
      // After an error the conversion state is unspecified, so it starts afresh.
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    appendCodePoint(text, static_cast<char32_t>(character));
    i += length == 0 ? 1 : static_cast<qsizetype>(length);  // 0: a NUL byte
  }
  return text;
}

QByteArray toLocaleBytes(const QString& text) {
  QByteArray bytes;
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i].unicode();
    // Pairs are tested first, because their second half can look like an escape: U+1F480 is D83D
    // DC80, and DC80 alone would be written as byte 0x80.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    } else if (codePoint >= kFirstEscape && codePoint <= kLastEscape) {
      bytes += static_cast<char>(codePoint - kEscapeBase);
      continue;
    }
    const std::size_t length = std::wcrtomb(buffer, static_cast<wchar_t>(codePoint), &state);
    if (length == static_cast<std::size_t>(-1)) {
      bytes += '?';
      state = std::mbstate_t{};
      continue;
    }
    bytes.append(buffer, static_cast<qsizetype>(length));
  }
  return bytes;
}
