// CreateProcessW with both output streams read through pipes, each on a
// thread of its own (or standard output on the caller's) so that neither
// pipe can fill and stall the program.
#include "win_process.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace reporttest {

namespace {

// Going through char8_t makes the path decode the bytes as UTF-8; built from a plain std::string
// it would read them in the process's code page and garble names that are not ASCII.
std::wstring wide(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()))
      .wstring();
}

// Reads until ReadFile fails, which it does once the last write end of the pipe is closed, so no
// write end may still be open in this process. Appending by count keeps zero bytes and CR LF as
// they came.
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
    // An empty argument has to be quoted or it would vanish from the line: {"--port", "0", ""}
    // becomes ` --port 0 ""`.
    const bool plain =
        !arg.empty() && arg.find_first_of(" \t") == std::string::npos;
    line += plain ? L" " + wide(arg) : L" \"" + wide(arg) + L"\"";
  }
  return line;
}

// Closes both handles, so `process` must not be used afterwards. With piped output, call it only
// once the pipes are drained: a program blocked on a full pipe never exits.
std::uint32_t waitAndClose(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// Plain handles with no destructor: whoever receives one from launch() must close all four.
struct Launched {
  PROCESS_INFORMATION process{};
  HANDLE out = nullptr;  // read ends of its output pipes
  HANDLE err = nullptr;
};

Launched launch(const std::filesystem::path& program,
                const std::vector<std::string>& args,
                const std::filesystem::path& folder, DWORD flags) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Launched launched;
  HANDLE outWrite = nullptr, errWrite = nullptr;
  if (!CreatePipe(&launched.out, &outWrite, &inherit, 0) ||
      !CreatePipe(&launched.err, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // `inherit` made both ends of each pipe inheritable; the program should get the write ends
  // alone, so the read ends are taken back here.
  SetHandleInformation(launched.out, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(launched.err, HANDLE_FLAG_INHERIT, 0);

  // CreateProcessW may write into its command line, hence a local, mutable string.
  std::wstring line = commandLine(program, args);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = outWrite;
  start.hStdError = errWrite;
  const std::wstring where = folder.wstring();
  const BOOL started = CreateProcessW(program.wstring().c_str(), line.data(),
                                      nullptr, nullptr, TRUE, flags, nullptr,
                                      where.c_str(), &start, &launched.process);
  // The program holds its own copies by now. Were these left open, the pipes would never report
  // their end and the readers would block for good after it exits.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    CloseHandle(launched.out);
    CloseHandle(launched.err);
    throw std::runtime_error("CreateProcessW failed: " +
                             std::to_string(GetLastError()));
  }
  return launched;
}

}  // namespace

Run runProgram(const std::filesystem::path& program,
               const std::vector<std::string>& args,
               const std::filesystem::path& folder) {
  const Launched launched = launch(program, args, folder, 0);
  Run run;
  std::thread errors([&] { run.err = readAll(launched.err); });
  run.out = readAll(launched.out);
  // The thread writes run.err, so it must be finished before `run` is returned.
  errors.join();
  run.code = waitAndClose(launched.process);
  CloseHandle(launched.out);
  CloseHandle(launched.err);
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
  // No handles are inherited and no STARTF_USESTDHANDLES is set, so the standard streams are those
  // of the new console.
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr,
                      FALSE, CREATE_NO_WINDOW, nullptr, where.c_str(), &start,
                      &process)) {
    throw std::runtime_error("CreateProcessW failed: " +
                             std::to_string(GetLastError()));
  }
  return waitAndClose(process);
}

Started::Started(const std::filesystem::path& program,
                 const std::vector<std::string>& args,
                 const std::filesystem::path& folder) {
  const Launched launched = launch(program, args, folder, 0);
  CloseHandle(launched.process.hThread);
  process_ = launched.process.hProcess;
  id_ = launched.process.dwProcessId;
  // The lock is held for the append alone, not during the blocking read, so out() and err() need
  // not wait for the program to print.
  const auto gather = [](HANDLE pipe, Output& into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      const std::lock_guard lock(into.mutex);
      into.bytes.append(buffer, got);
    }
    CloseHandle(pipe);
  };
  // std::ref because std::thread copies its arguments; the reference stays good since the
  // destructor joins before the members go.
  outReader_ = std::thread(gather, launched.out, std::ref(out_));
  errReader_ = std::thread(gather, launched.err, std::ref(err_));
}

Started::~Started() {
  // A zero limit only asks whether it has ended. Termination is asynchronous, hence the wait after
  // it.
  if (!exitCode(std::chrono::milliseconds(0))) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
  }
  // The pipes close with the process, which ends the readers.
  outReader_.join();
  errReader_.join();
  CloseHandle(process_);
}

// The copy is made while the lock is held, so the reader can go on appending to the original.
std::string Started::out() const {
  const std::lock_guard lock(out_.mutex);
  return out_.bytes;
}

std::string Started::err() const {
  const std::lock_guard lock(err_.mutex);
  return err_.bytes;
}

// Leaves the handle open, so it can be asked again, both after a timeout (nullopt) and after the
// program has ended.
std::optional<std::uint32_t> Started::exitCode(
    std::chrono::milliseconds limit) {
  if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) !=
      WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace reporttest
