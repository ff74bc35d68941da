// Whole files as bytes, for tests that compare what the program wrote byte for byte.
#pragma once

#include <QString>

#include <fstream>
#include <sstream>
#include <string>

inline std::string readBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeBytes(const QString& path, const std::string& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out << bytes;
}
