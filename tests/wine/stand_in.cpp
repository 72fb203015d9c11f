// A stand-in for quillstone.exe in the checks of collect.bat under wine: it runs the
// program named by STAND_IN_PROGRAM with its own command line, except when its first
// argument is STAND_IN_ARGUMENT. Then, with STAND_IN_DOES=fail, it writes a message and
// exits with status 1 without a row, as the program does when it cannot read a log; with
// STAND_IN_DOES=kill, it ends the cmd that runs collect.bat, its parent, before running
// the program.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The command line after the stand-in's own name.
const wchar_t* arguments_of(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

bool end_parent() {
  const DWORD self = GetCurrentProcessId();
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (all == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(all, &entry); more; more = Process32NextW(all, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  CloseHandle(all);
  HANDLE process = parent != 0 ? OpenProcess(PROCESS_TERMINATE, FALSE, parent) : nullptr;
  if (process == nullptr) return false;
  const bool ended = TerminateProcess(process, 1) != 0;
  CloseHandle(process);
  return ended;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = std::getenv("STAND_IN_PROGRAM");
  const char* argument = std::getenv("STAND_IN_ARGUMENT");
  const char* does = std::getenv("STAND_IN_DOES");
  if (program == nullptr) return 3;
  if (argument != nullptr && does != nullptr && argc > 1 && std::strcmp(argv[1], argument) == 0) {
    if (std::strcmp(does, "fail") == 0) {
      // A banner's line first, as the program writes one before its message.
      std::fputs("stand-in\r\r\n\r\nREAD FAILED\r\r\n\r\n", stderr);
      return 1;
    }
    if (std::strcmp(does, "kill") == 0 && !end_parent()) return 4;
  }
  std::wstring line = L"\"";
  line.append(program, program + std::strlen(program));
  line += L"\" ";
  line += arguments_of(GetCommandLineW());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return 5;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 5;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}
