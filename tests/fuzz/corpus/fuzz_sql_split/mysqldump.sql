/*M!999999\- enable the sandbox mode */ 
-- MariaDB dump
/*!40101 SET NAMES utf8mb4 */;
DELIMITER ;;
/*!50003 CREATE*/ /*!50017 DEFINER=`vk`@`%`*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN
  SET NEW.a = 'x\';'; # c;
END */;;
delimiter $$
create procedure p() begin select 5 --1; end $$
DeLiMiTeR ;
select 5 -- 1;
