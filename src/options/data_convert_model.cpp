/*
 * Supplies the default log description of a model and the absolute form of session file names.
 */
#include "options/data_convert_model.h"

#include <filesystem>

namespace ferrox {

std::string TDataConvertModel::Describe() const { return "DataConvertModel class " + ClassName(); }

std::string ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code error;
  auto absolute = std::filesystem::absolute(fileName, error);
  // If the path cannot be made absolute, the given name is returned unchanged.
  return error ? fileName : absolute.lexically_normal().string();
}

}  // namespace ferrox
