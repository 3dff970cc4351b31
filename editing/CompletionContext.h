// The class whose members input completion offers at a position of a document: the qualifier
// before "::", or the declared type of the variable before "." or "->".
#pragma once
#include <windows.h>

#include <string>

#include "document/QVTextPos.h"

class CQVDocument;

// S_OK with the class name, E_FAIL (name untouched) when the text before the position names none.
// Reads the lines under the document lock, so a load on the worker may run meanwhile.
// A variable's type is taken from its nearest declaration above the position ("Type var",
// "Type* var", "ns::Type<Arg>& var"), looked for in at most kCompletionDeclarationLines lines.
HRESULT GetCompletionClassName(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& name);

constexpr int kCompletionDeclarationLines = 5000;
