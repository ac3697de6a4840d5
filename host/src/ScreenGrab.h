#pragma once

// A picture of what a person sees of the host: the frame, with the windows
// that float over it (runtime windows of their own or floating from a dock)
// drawn on top at their places, on a plain background where none covers it.
// Drawn from the widgets themselves, so that it is the same on a display and
// on Qt's offscreen platform. GUI thread only.

#include <QImage>
#include <string>
#include <vector>

class QWidget;

QImage grabScreen(QWidget* frame, const std::vector<QWidget*>& windows);

// Saves the picture as a PNG file at the path, whole or not at all, through
// the runtime's file helper (a link at the path is replaced, never written
// through). Empty on success, else why not.
std::string savePicture(const QImage& picture, const std::string& path);
