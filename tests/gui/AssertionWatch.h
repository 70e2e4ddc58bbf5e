#pragma once

#include <juce_core/juce_core.h>

namespace zanto::test
{
/** Collects the framework's assertion failures while alive. They reach the
    logger only in a build with JUCE_LOG_ASSERTIONS (configure with
    -DCMAKE_CXX_FLAGS=-DJUCE_LOG_ASSERTIONS=1); elsewhere jassert is compiled
    out and nothing is ever collected. */
struct AssertionWatch : juce::Logger
{
    AssertionWatch() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~AssertionWatch() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock lock (guard);
        if (message.contains ("JUCE Assertion failure"))
            failures.add (message);
    }

    juce::StringArray collected() const
    {
        const juce::ScopedLock lock (guard);
        return failures;
    }

    juce::Logger* previous;
    juce::CriticalSection guard;
    juce::StringArray failures;
};
} // namespace zanto::test
