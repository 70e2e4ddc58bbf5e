#pragma once

namespace zanto::test
{
/** Installs the host's X error handler, which lets a failed request pass as
    JUCE's own handler does (this virtual display runs no window manager, so
    some window-manager atoms do not exist). A host needs its own: the
    plug-in's copy of JUCE puts back the handler it found when it shuts down,
    which leaves Xlib's default, one that ends the process. */
void installHostXErrorHandler();

/** The X server's own pointer, driven through the X test extension: the
    press reaches whatever window lies under the point, a plug-in's view
    included, as a user's click does. Screen pixels. */
class XMouse
{
public:
    XMouse();
    ~XMouse();   // releases a button still held

    bool available() const { return display != nullptr; }
    void pressAt (int x, int y);
    void release();

private:
    void* display = nullptr;
    bool held = false;
};
} // namespace zanto::test
