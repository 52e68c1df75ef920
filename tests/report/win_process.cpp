// CreateProcessW with both output streams read through pipes, standard error
// on a thread of its own so that neither pipe can fill and stall the program.
#include "win_process.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace reporttest {

namespace {

std::wstring wide(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()))
      .wstring();
}

std::string readAll(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

// Arguments quoted as the C runtime splits them; none here holds a quote or
// ends in a backslash. Plain ones stay bare, as a shell's switches must.
std::wstring commandLine(const std::filesystem::path& program,
                         const std::vector<std::string>& args) {
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::string& arg : args) {
    const bool plain =
        !arg.empty() && arg.find_first_of(" \t") == std::string::npos;
    line += plain ? L" " + wide(arg) : L" \"" + wide(arg) + L"\"";
  }
  return line;
}

std::uint32_t waitAndClose(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

}  // namespace

Run runProgram(const std::filesystem::path& program,
               const std::vector<std::string>& args,
               const std::filesystem::path& folder) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr;
  HANDLE errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  std::wstring line = commandLine(program, args);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = outWrite;
  start.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring where = folder.wstring();
  const BOOL started =
      CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr,
                     TRUE, 0, nullptr, where.c_str(), &start, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("CreateProcessW failed: " +
                             std::to_string(GetLastError()));
  }
  Run run;
  std::thread errors([&] { run.err = readAll(errRead); });
  run.out = readAll(outRead);
  errors.join();
  run.code = waitAndClose(process);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

std::uint32_t runInOwnConsole(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& folder) {
  std::wstring line = commandLine(program, args);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  const std::wstring where = folder.wstring();
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr,
                      FALSE, CREATE_NO_WINDOW, nullptr, where.c_str(), &start,
                      &process)) {
    throw std::runtime_error("CreateProcessW failed: " +
                             std::to_string(GetLastError()));
  }
  return waitAndClose(process);
}

}  // namespace reporttest
