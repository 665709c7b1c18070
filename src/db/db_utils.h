#pragma once

#include <string>

#include "dac/field_type.h"

namespace ferrox {

/// Utilities shared by the database layers.

/// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" by case-insensitive containment (tested in
/// that order); any other name unchanged. Accepts provider names too ("MySQL" -> "Mysql").
std::string NormalizeDBTypeName(const std::string& name);
/// The provider name of a normalised type ("Mysql" -> "MySQL").
std::string ProviderNameOf(const std::string& typeName);
/// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql", "Mdb" -> "Access".
std::string DBTypeOfShortCode(const std::string& code);
/// "U" + type + suffix + ".T" + type + suffix with the type normalised.
std::string DBClassName(const std::string& typeName, const std::string& suffix);

bool IsBinaryBlobType(TFieldType type);
bool IsTextBlobType(TFieldType type);
bool IsBlobType(TFieldType type);
bool IsDateTimeType(TFieldType type);
bool IsNumericType(TFieldType type);
/// The type text holds "varchar", "(" and ")".
bool IsVarcharWithLength(const std::string& typeText);
/// Exactly "null" or "(null)".
bool IsNullText(const std::string& text);
/// Empty, "-", "--" or "N/A" in any case.
bool IsEmptyMarker(const std::string& text);
/// Replaces "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any case) by the current time.
std::string ExpandDateMacros(const std::string& fileName);
/// "hh:mm:ss" of a duration in milliseconds (seconds rounded).
std::string FormatElapsed(long long milliseconds);
/// Milliseconds still to go when done of total took elapsed; 0 when done or total is 0.
long long EstimateRemaining(long long done, long long total, long long elapsed);

}  // namespace ferrox
