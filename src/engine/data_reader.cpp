/*
 * Builds a reader's description text from its class name and Desc.
 */
#include "engine/data_reader.h"

namespace ferrox {

std::string TDataReader::Describe() const {
  return "DataReader class " + ClassName() + "\r\n Desc: " + Desc();
}

}  // namespace ferrox
