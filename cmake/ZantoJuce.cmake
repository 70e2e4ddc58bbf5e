# The JUCE modules are compiled once, into the static library zanto_juce, and
# every target (engine, tests, benchmarks, deliverables) links that library
# instead of compiling the module sources again.

add_library(zanto_juce STATIC)

target_link_libraries(zanto_juce
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_dsp
    juce::juce_gui_extra
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::ZANTO_CODECS)

# JUCE_PLUGINHOST_VST3: the host tests load the built ZANTO.vst3 through
# JUCE's own VST3 hosting. The definition is PUBLIC on purpose: the VST3
# client wrapper, compiled in the plug-in target, must see it too, so that it
# includes the VST3 SDK as headers only and uses the one SDK implementation
# compiled here (JUCE's supported set-up for a plug-in that can also host).
target_compile_definitions(zanto_juce
  PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Consumers see the module headers and configuration the library was built with.
target_include_directories(zanto_juce INTERFACE
  $<TARGET_PROPERTY:zanto_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zanto_juce INTERFACE
  $<TARGET_PROPERTY:zanto_juce,COMPILE_DEFINITIONS>)

# Warnings of the module sources are JUCE's business, not ours.
target_compile_options(zanto_juce PRIVATE -w)

# Our own code: strict warnings, exact float behaviour (never -ffast-math).
add_library(zanto_warnings INTERFACE)
target_compile_options(zanto_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wunused -Woverloaded-virtual
  -Wno-missing-field-initializers)
