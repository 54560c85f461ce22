// Registration of the user-interface classes and the tables they share.
#pragma once

// Registers the classes once per process; a second call does nothing.
void ui_initclasses();
