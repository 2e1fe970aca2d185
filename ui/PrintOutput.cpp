#include "ui/PrintOutput.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeFiles.h"

#include <QPrinter>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The likely reason for a PDF that came out short: the disk ran full, or the writer gave up.
std::string ShortFileReason(const std::string& target) {
    std::error_code ec;
    const fs::space_info space = fs::space(fs::path(target).parent_path(), ec);
    if (!ec && space.available < 64 * 1024)
        return std::error_code(ENOSPC, std::generic_category()).message();
    return "the PDF was not written to its end";
}

} // namespace

bool IsCompletePdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    const std::streamoff tailSize = std::min<std::streamoff>(size, 1024);
    std::string tail(static_cast<size_t>(tailSize), '\0');
    in.seekg(size - tailSize);
    in.read(tail.data(), tailSize);
    const size_t eof = tail.rfind("%%EOF");
    const size_t startxref = tail.rfind("startxref");
    if (eof == std::string::npos || startxref == std::string::npos || startxref > eof)
        return false;
    // Only blanks may follow the end mark.
    if (tail.find_first_not_of(" \r\n", eof + 5) != std::string::npos)
        return false;
    std::streamoff offset = 0;
    try {
        offset = std::stoll(tail.substr(startxref + 9, eof - startxref - 9));
    } catch (const std::exception&) {
        return false;
    }
    if (offset <= 0 || offset + 4 > size)
        return false;
    // The table, or a cross-reference stream ("12 0 obj"), starts where the offset says.
    std::string at(16, '\0');
    in.clear();
    in.seekg(offset);
    in.read(at.data(), static_cast<std::streamsize>(at.size()));
    at.resize(static_cast<size_t>(in.gcount()));
    if (at.rfind("xref", 0) == 0)
        return true;
    size_t i = 0;
    auto number = [&at, &i] {
        const size_t start = i;
        while (i < at.size() && at[i] >= '0' && at[i] <= '9')
            ++i;
        return i > start;
    };
    return number() && i < at.size() && at[i++] == ' ' && number() && at.compare(i, 4, " obj") == 0;
}

void PrintWhole(QPrinter& printer, const TPaintPages& paint) {
    const QString fileName = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || fileName.isEmpty()) {
        if (!paint(printer) || printer.printerState() == QPrinter::Error)
            throw Exception("the printer did not take the pages");
        return;
    }
    const std::string target = fs::absolute(fs::path(fileName.toLocal8Bit().toStdString())).string();
    try {
        TReplacingFile file(target);
        file.CloseForOthers();
        printer.setOutputFileName(QString::fromLocal8Bit(file.TemporaryPath()));
        const bool painted = paint(printer);
        printer.setOutputFileName(fileName);
        if (!painted || printer.printerState() == QPrinter::Error || !IsCompletePdf(file.TemporaryPath()))
            throw Exception("cannot write " + target + ": " + ShortFileReason(target));
        file.Commit();
    } catch (const Exception&) {
        printer.setOutputFileName(fileName);
        throw;
    }
}
