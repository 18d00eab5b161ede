// Where the user left the splitters of a window: their positions, kept in conf.ini,
// section Windows, as "<window>.<splitter>" (objectNames). The window's own place and size
// are not kept: it opens as it lays itself out.
// The splitters of windows in its tabs are theirs, not the window's; a stored state that
// would turn a splitter's orientation is not the splitter's and is left alone.
#pragma once

class QWidget;

void RestoreWindowState(QWidget* window);
// Never throws: a state that cannot be saved is logged and dropped.
void SaveWindowState(QWidget* window);
