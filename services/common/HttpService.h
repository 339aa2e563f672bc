#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// The frame every HTTP stand-in shares: 127.0.0.1 at a port the system picks, HTTPS when
// given a certificate and key, the port as the first line of standard output, a log line
// per request, and an end on the stop signal or when serving ends.
namespace services {

class CStopSignal;

struct HttpServiceOptions {
    std::string certificatePath; // PEM; with keyPath: HTTPS, else HTTP
    std::string keyPath;
    std::string requestLog; // every request's "METHOD target" is appended here; empty: none
    bool logRange = false;  // lines of requests with a Range header end " Range: <value>"
    int port = 0;           // 0: the system picks one
};

class CHttpService {
public:
    explicit CHttpService(const HttpServiceOptions& options);
    CHttpService(const CHttpService&) = delete;
    CHttpService& operator=(const CHttpService&) = delete;

    // False when the certificate or key could not be used.
    bool IsValid() const { return m_server && m_server->is_valid(); }
    // Where a stand-in installs its handlers, before Run.
    httplib::Server& Server() { return *m_server; }

    // Binds, prints the port, serves until a stop signal, the end of standard input or the
    // end of the serving loop; the exit status for main. `name` prefixes failure messages.
    int Run(const CStopSignal& stop, const char* name);

    // Appends one line for the request, written and closed before the answer so that
    // whoever got an answer finds the line.
    void LogRequest(const httplib::Request& request);
    // Appends one line of the stand-in's own making, likewise before the answer.
    void LogLine(const std::string& line);

    // Sleeps for the pause, or less when the service is stopping, so that a delayed answer
    // never holds up the end; false when it was cut short.
    bool Pause(std::chrono::milliseconds pause);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::string m_requestLog;
    bool m_logRange = false;
    int m_port = 0;
    std::mutex m_logLock;
    std::mutex m_stopLock;
    std::condition_variable m_stopping;
    bool m_stopped = false;
};

// Takes the options every HTTP stand-in shares ("--log", "--certificate", "--key",
// "--port" from 0 to 65535); false for any other name and for a port that is no port.
bool ReadHttpServiceOption(const char* name, const char* value, HttpServiceOptions* options);

// A certificate and a key come together or not at all.
bool HasCompleteTls(const HttpServiceOptions& options);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* data);

// The MD5 digest of the bytes in lower-case hexadecimal, as the services sign with it.
std::string Md5Hex(const std::string& bytes);
// The same digest as its 16 raw bytes; empty when it could not be made.
std::string Md5Digest(const std::string& bytes);

} // namespace services
