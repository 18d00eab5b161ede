// placeholder translation unit so the library builds before its modules land
