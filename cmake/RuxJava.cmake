# The Java VM of the Java bridge: openjdk 17, whose folder JAVA_HOME names (FindJNI and FindJava
# read it). pxmlib compiles against jni.h alone and never links the VM: the Java host plug-in
# loads it at run time. javac and jar build the bridge's Java classes; without them no jar is
# made and the Java tests skip.
if(NOT JAVA_HOME AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64 CACHE PATH "The Java VM the Java bridge is built for")
endif()
find_package(JNI QUIET)
if(NOT TARGET JNI::JNI)
  message(FATAL_ERROR "jni.h not found: install openjdk-17-jdk-headless (scripts/install-deps) or set JAVA_HOME")
endif()
find_package(Java 17 QUIET COMPONENTS Development)
if(Java_FOUND)
  include(UseJava)
  set(RUX_HAVE_JAVAC ON)
else()
  message(STATUS "javac not found: the Java bridge's classes are not built and its tests skip")
  set(RUX_HAVE_JAVAC OFF)
endif()
