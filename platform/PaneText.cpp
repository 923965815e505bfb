#include "PaneText.h"

#include "Cp932Codec.h"

QString FileBytesToPaneText(std::string_view bytes) { return DecodeCp932(bytes, TLineBreaks::Translate); }

std::string PaneTextToFileBytes(QStringView text) { return EncodeCp932(text, TLineBreaks::Translate); }
