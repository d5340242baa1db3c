// Starting the editor program for a benchmark: once, offscreen, with an
// empty configuration in a folder of the benchmark's own, and reading the
// report it writes at its first paint (QV_START_REPORT) before it ends.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <unistd.h>

namespace qvbench {

// The benchmark's folder, removed when the program ends.
struct TBenchFolder {
    std::filesystem::path Path;
    explicit TBenchFolder(const std::string& name)
        : Path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path / "runtime");
        std::filesystem::permissions(Path / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~TBenchFolder() {
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
};

inline std::map<std::string, std::string> ReadStartReport(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find('='); at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
    return values;
}

// A steady-clock value of the report ("..._ns") as a time point.
inline std::chrono::steady_clock::time_point ReportedTime(std::map<std::string, std::string>& report,
                                                          const std::string& key) {
    const std::string& value = report[key];
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(value.empty() ? 0 : std::stoll(value)));
}

// Starts `program` once in `folder` with a new configuration (`configure`
// may write files into it first); returns the milliseconds from the start
// to the first paint, or a negative value when the program failed, and the
// report.
inline double RunProgramOnce(const QString& program, const std::filesystem::path& folder, const QStringList& arguments,
                             std::map<std::string, std::string>& report,
                             std::chrono::steady_clock::time_point* started = nullptr,
                             const std::function<void(const std::filesystem::path& config)>& configure = {}) {
    std::filesystem::remove_all(folder / "config");
    if (configure) configure(folder / "config");
    const std::filesystem::path reportFile = folder / "report.txt";
    std::filesystem::remove(reportFile);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
    environment.insert("QV_START_REPORT", QString::fromStdString(reportFile.string()));
    process.setProcessEnvironment(environment);
    const auto start = std::chrono::steady_clock::now();
    if (started) *started = start;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return -1;
    report = ReadStartReport(reportFile);
    return std::chrono::duration<double, std::milli>(ReportedTime(report, "steady_clock_ns") - start).count();
}

} // namespace qvbench
