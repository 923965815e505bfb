// Text the document writes, made straight into a QString: room for the worst
// case at once, of which pages never written are never touched.
#pragma once

#include <QString>

#include <cstddef>

#include "document/DocumentText.h"

class TPaneTextSink final : public TTextSink {
public:
    char16_t* Reserve(std::size_t units) override {
        Text = QString(static_cast<qsizetype>(units), Qt::Uninitialized);
        return reinterpret_cast<char16_t*>(Text.data());
    }
    void Finish(std::size_t units) override { Text.resize(static_cast<qsizetype>(units)); }

    QString Text;
};
