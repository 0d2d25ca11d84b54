/*
 * Runs child programs with CreateProcessW, through one helper, start, which limits what they
 * inherit. runProgram gives the child two pipes, reads each on its own thread and joins both
 * threads before returning the result. SpawnedProgram sends output to NUL and keeps the process
 * handle in m_pid until the destructor closes it. A forced end shows as exit code 9 and, in
 * SpawnedProgram, as m_killed.
 */
#include "support/cli_process.h"

#include <QDeadlineTimer>
#include <QDir>

#include <windows.h>

#include <string>
#include <thread>

namespace pennaro::test {

namespace {

// One argument quoted as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(const QString& argument)
{
    const std::wstring text = argument.toStdWString();
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return text;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote: there a run is doubled and one more
        // escapes the quote, so one backslash and a quote become three backslashes and a quote.
        // Before any other character the run is copied as it is.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // A run at the end meets the closing quote, so it is doubled to keep that quote from being
    // escaped.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring commandLine(const QString& program, const QStringList& arguments)
{
    // Only the program's path gets native separators; arguments are passed with the slashes they
    // came with.
    std::wstring line = quoted(QDir::toNativeSeparators(program));
    for (const QString& argument : arguments)
        line += L' ' + quoted(argument);
    return line;
}

HANDLE nullDevice(DWORD access)
{
    // TRUE makes the handle inheritable, which the handle list in start requires.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(
        L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// Starts the program with the given standard handles; the process handle, or null. Only those three
// are inherited, and the child gets no console: a console host (which Wine starts for a console
// program and may keep after the program was killed) or a child inheriting every handle would hold
// this test program's own output pipe, and ctest would wait for it long after this program ended.
HANDLE start(const QString& program, const QStringList& arguments, HANDLE in, HANDLE out, HANDLE err)
{
    HANDLE handles[3] = {in, out, err};
    DWORD count = 1;
    // SpawnedProgram passes one handle for both outputs: in, out, out leaves count at 2, with the
    // repeat dropped.
    for (DWORD i = 1; i < 3; ++i) { // each handle once in the list
        bool seen = false;
        for (DWORD k = 0; k < count; ++k)
            seen = seen || handles[k] == handles[i];
        if (!seen)
            handles[count++] = handles[i];
    }
    SIZE_T size = 0;
    // This first call is expected to fail; it only reports the size of the buffer needed.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return nullptr;
    // The attribute list keeps a pointer to handles rather than a copy, so the array must live
    // until the list is deleted.
    if (!UpdateProcThreadAttribute(attributes,
                                   0,
                                   PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   handles,
                                   count * sizeof(HANDLE),
                                   nullptr,
                                   nullptr)) {
        DeleteProcThreadAttributeList(attributes);
        return nullptr;
    }
    STARTUPINFOEXW startup{};
    // The size is that of the extended structure, to go with EXTENDED_STARTUPINFO_PRESENT.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = err;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a string of its own that can be
    // changed.
    std::wstring line = commandLine(program, arguments);
    const std::wstring application = QDir::toNativeSeparators(program).toStdWString();
    const BOOL started = CreateProcessW(application.c_str(),
                                        line.data(),
                                        nullptr,
                                        nullptr,
                                        TRUE,
                                        DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT,
                                        nullptr,
                                        nullptr,
                                        &startup.StartupInfo,
                                        &info);
    DeleteProcThreadAttributeList(attributes);
    if (!started)
        return nullptr;
    // The thread handle is not needed; the process handle passes to the caller, who must close it.
    CloseHandle(info.hThread);
    return info.hProcess;
}

void readAll(HANDLE pipe, QByteArray* sink)
{
    char buffer[65536];
    DWORD n = 0;
    // ReadFile fails once the last write end is closed and the pipe is empty, which ends the loop.
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        sink->append(buffer, qsizetype(n));
}

} // namespace

CliResult runCli(const QStringList& arguments, int timeoutMs)
{
    return runProgram(QStringLiteral(PENNARO_CLI_PATH), arguments, timeoutMs);
}

CliResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    CliResult result;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
        return result;
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return result;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE in = nullDevice(GENERIC_READ);
    HANDLE process = start(program, arguments, in, outWrite, errWrite);
    CloseHandle(in);
    // While this program held a write end of its own, the readers would never see the end of the
    // output.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!process) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return result;
    }
    // With a thread for each pipe, a child that fills one is not stuck while the other is being
    // read.
    std::thread outReader(readAll, outRead, &result.out);
    std::thread errReader(readAll, errRead, &result.err);
    const bool finished = WaitForSingleObject(process, DWORD(timeoutMs)) == WAIT_OBJECT_0;
    if (!finished) {
        TerminateProcess(process, 9);
        // TerminateProcess only asks for the end, so this waits until the process is really gone.
        WaitForSingleObject(process, INFINITE);
    }
    // The threads append to result.out and result.err, so both must finish before result is
    // returned.
    outReader.join();
    errReader.join();
    DWORD code = 0;
    // After a time-out exitCode stays -1, and the 9 given above is not reported.
    if (finished && GetExitCodeProcess(process, &code))
        result.exitCode = int(code);
    CloseHandle(process);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}

SpawnedProgram::SpawnedProgram(const QString& program, const QStringList& arguments)
{
    HANDLE in = nullDevice(GENERIC_READ);
    HANDLE out = nullDevice(GENERIC_WRITE);
    HANDLE process = start(program, arguments, in, out, out);
    CloseHandle(in);
    CloseHandle(out);
    if (process)
        m_pid = reinterpret_cast<std::intptr_t>(process);
}

SpawnedProgram::~SpawnedProgram()
{
    if (started() && !m_reaped) {
        kill();
        waitForEnd();
    }
    // Having waited for the process does not release its handle, so it is closed here whether or
    // not it was reaped.
    if (started())
        CloseHandle(reinterpret_cast<HANDLE>(m_pid));
}

void SpawnedProgram::kill()
{
    if (started() && !m_reaped) {
        // A later call may fail because the process has already ended; the "or" keeps an earlier
        // success.
        m_killed = TerminateProcess(reinterpret_cast<HANDLE>(m_pid), 9) || m_killed;
    }
}

bool SpawnedProgram::waitForEnd(int timeoutMs, int* exitCode)
{
    if (!started() || m_reaped)
        return false;
    const HANDLE process = reinterpret_cast<HANDLE>(m_pid);
    bool timedOut = false;
    if (WaitForSingleObject(process, DWORD(timeoutMs)) != WAIT_OBJECT_0) {
        timedOut = true;
        kill();
        WaitForSingleObject(process, INFINITE);
    }
    // From here on a second call returns false at once and leaves exitCode alone.
    m_reaped = true;
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process, &code);
    if (exitCode && known)
        *exitCode = int(code);
    // A process ended by TerminateProcess, its own included (restore_child ends itself so), leaves
    // the code it was given: 9 here, as for SIGKILL.
    return !timedOut && !m_killed && known && code != 9;
}

} // namespace pennaro::test
