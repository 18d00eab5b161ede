// The export's one program setting, kept in "config.ini" (section Export).
#pragma once

class TTarrowindSettings {
public:
    // When true the export dialog offers every column, not only the non-binary ones, as the
    // source of file names, extensions and sub-folders.
    static inline bool UseLobValueAsName = false;
    // From "config.ini" when it exists; otherwise the value stays as it is.
    static void Load();
    // Writes the value as "1" or "0", creating the file when needed.
    static void Save();
};
