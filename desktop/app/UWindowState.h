// Where the user left a window: its geometry and the positions of its named splitters,
// kept in conf.ini, section Windows, as "<window>.Geometry" and "<window>.<splitter>"
// (objectNames). A window without stored state keeps the size and place it gave itself.
// The splitters of windows in its tabs are theirs, not the window's; a stored state that
// would turn a splitter's orientation is not the splitter's and is left alone.
#pragma once

class QWidget;

// True when a stored geometry was applied.
bool RestoreWindowState(QWidget* window);
// Never throws: a state that cannot be saved is logged and dropped.
void SaveWindowState(QWidget* window);
