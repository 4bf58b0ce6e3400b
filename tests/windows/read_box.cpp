// Reads what a box of the program shows, for the end-to-end test to compare
// with the Linux program's texts. Writes the text as UTF-8, exactly as
// Windows holds it (line breaks and all), to standard output.
//   read_box message <title>  the text of the system's message box so titled
//   read_box clipboard        the clipboard's text, then empties the clipboard
// Exits with 1 when there is no such box or no text on the clipboard.
#include <windows.h>

#include <string>

namespace {

void write(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  std::string bytes(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), length,
                                                                 nullptr, 0, nullptr, nullptr)),
                    '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), static_cast<int>(bytes.size()),
                      nullptr, nullptr);
  // The bytes as they are: no C runtime in text mode to turn LF into CR LF.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

std::wstring windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A message box holds its text in a static control, beside the one that
// shows its icon; its control id differs between Windows and Wine.
BOOL CALLBACK findTextControl(HWND child, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(child, className, 16);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  if (lstrcmpiW(className, L"Static") != 0 || (style & SS_TYPEMASK) == SS_ICON) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

int readMessageBox(const wchar_t* title) {
  // The system's dialog class: the program's own windows have Qt's.
  const HWND box = FindWindowW(L"#32770", title);
  if (box == nullptr) return 1;
  HWND text = nullptr;
  EnumChildWindows(box, findTextControl, reinterpret_cast<LPARAM>(&text));
  if (text == nullptr) return 1;
  write(windowText(text));
  return 0;
}

int readClipboard() {
  if (!OpenClipboard(nullptr)) return 1;
  int status = 1;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      write(text);
      GlobalUnlock(data);
      status = 0;
    }
  }
  // The next read sees only what is copied after this one.
  EmptyClipboard();
  CloseClipboard();
  return status;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  int status = 2;
  if (count == 3 && lstrcmpW(arguments[1], L"message") == 0)
    status = readMessageBox(arguments[2]);
  else if (count == 2 && lstrcmpW(arguments[1], L"clipboard") == 0)
    status = readClipboard();
  LocalFree(arguments);
  return status;
}
