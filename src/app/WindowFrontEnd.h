#pragma once

#include <QString>

#include <memory>

class QCoreApplication;

namespace kaldoria::app {

class Startup;
struct CommandLine;

// What the program's start-up asks of its windows when it runs with them. The windows live
// in a library of their own, so that a run without them loads no window toolkit at all.
class WindowFrontEnd {
public:
    virtual ~WindowFrontEnd() = default;

    // The window toolkit's application object, after what the toolkit needs before it.
    virtual std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv) = 0;

    // The one fatal message: no usable skin in the configuration.
    virtual void reportMissingConfig() = 0;

    // Shows the windows over the finished start-up; returns the program's exit code.
    virtual int run(Startup& startup, const CommandLine& commandLine, const QString& programPath) = 0;
};

} // namespace kaldoria::app
