#pragma once
// Creates every feature module once the frame exists. This is the one place
// in app/ that names the feature modules: adding a module adds one line to
// Modules.cpp and touches nothing else here.
class FrameHost;
class QObject;

// Each module is a QObject child of `owner` (the frame), so modules are
// destroyed with the frame, after aboutToQuit and before the documents.
void CreateModules(FrameHost& host, QObject* owner);
