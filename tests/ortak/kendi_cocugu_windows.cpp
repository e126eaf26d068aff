/*
 * Starts this same executable again with a gtest filter and hands the child's standard output back
 * line by line, so a test can kill it midway. baslat keeps the read end of a pipe, satir drains it
 * through a buffer, and oldur ends the process. The process and pipe handles are closed
 * separately, so output written before a kill can still be read after it.
 */
#include <windows.h>

#include <vector>

#include "ortak/kendi_cocugu.h"

namespace velmora::test {
namespace {

// What TerminateProcess gives the child as its exit code: the parent tells a
// kill from an exit by it.
constexpr UINT OLDURULDU = 0xDEAD;

}  // namespace

struct KendiCocugu::Ic {
  HANDLE surec = nullptr;
  HANDLE okuma = nullptr;
  // Bytes read but not yet handed out: several lines, or part of one.
  std::string tampon;
  bool bitti = false;
};

KendiCocugu::KendiCocugu(std::unique_ptr<Ic> ic) : ic_(std::move(ic)) {}

KendiCocugu::~KendiCocugu() {
  if (ic_->surec) oldur();
  if (ic_->okuma) CloseHandle(ic_->okuma);
}

std::unique_ptr<KendiCocugu> KendiCocugu::baslat(const std::string& filtre) {
  std::vector<wchar_t> program(MAX_PATH * 4);
  // A path that does not fit returns the full buffer size, so n >= size rejects a truncated name.
  const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (n == 0 || n >= program.size()) return nullptr;
  SECURITY_ATTRIBUTES miras{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE okuma = nullptr, yazma = nullptr;
  if (!CreatePipe(&okuma, &yazma, &miras, 0)) return nullptr;
  SetHandleInformation(okuma, HANDLE_FLAG_INHERIT, 0);  // the child gets the write end only
  HANDLE bos = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &miras,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW bilgi{};
  bilgi.cb = sizeof bilgi;
  bilgi.dwFlags = STARTF_USESTDHANDLES;
  bilgi.hStdInput = nullptr;
  bilgi.hStdOutput = yazma;
  bilgi.hStdError = bos;
  // The filter is a test name: no spaces or quotes to escape.
  std::wstring komut = L"\"" + std::wstring(program.data(), n) + L"\" --gtest_filter=" +
                       std::wstring(filtre.begin(), filtre.end()) +
                       L" --gtest_also_run_disabled_tests";
  PROCESS_INFORMATION surec{};
  const BOOL ok = CreateProcessW(nullptr, komut.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &bilgi, &surec);
  // While the parent held its own copy of the write end, ReadFile in satir would not see the pipe
  // end when the child exits.
  CloseHandle(yazma);
  if (bos != INVALID_HANDLE_VALUE) CloseHandle(bos);
  if (!ok) {
    CloseHandle(okuma);
    return nullptr;
  }
  CloseHandle(surec.hThread);
  auto ic = std::make_unique<Ic>();
  ic->surec = surec.hProcess;
  ic->okuma = okuma;
  return std::unique_ptr<KendiCocugu>(new KendiCocugu(std::move(ic)));
}

std::optional<std::string> KendiCocugu::satir() {
  for (;;) {
    // With "ab\r\ncd" buffered, this returns "ab" and leaves "cd" for the next call.
    if (const auto son = ic_->tampon.find('\n'); son != std::string::npos) {
      std::string s = ic_->tampon.substr(0, son);
      ic_->tampon.erase(0, son + 1);
      if (!s.empty() && s.back() == '\r') s.pop_back();
      return s;
    }
    if (ic_->bitti) {
      if (ic_->tampon.empty()) return std::nullopt;
      // A last line without a newline is handed out once; the swap empties the buffer, so the next
      // call returns nullopt.
      std::string s;
      s.swap(ic_->tampon);
      return s;
    }
    char parca[512];
    DWORD okunan = 0;
    if (!ReadFile(ic_->okuma, parca, sizeof parca, &okunan, nullptr) || okunan == 0) {
      ic_->bitti = true;
    } else {
      ic_->tampon.append(parca, okunan);
    }
  }
}

bool KendiCocugu::oldur() {
  if (!ic_->surec) return false;
  TerminateProcess(ic_->surec, OLDURULDU);
  // TerminateProcess does not wait for the end, and the exit code is final only once the process
  // is gone.
  WaitForSingleObject(ic_->surec, INFINITE);
  DWORD kod = 0;
  GetExitCodeProcess(ic_->surec, &kod);
  CloseHandle(ic_->surec);
  ic_->surec = nullptr;
  // A child that had already exited keeps its own code, so the answer is then false.
  return kod == OLDURULDU;
}

}  // namespace velmora::test
