// Precompiled for every file of the desktop library; only stable Qt and standard headers.
#pragma once
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <memory>
#include <string>
#include <vector>
